#!/bin/sh
echo "$*" >> calls.log
