a a
b b
