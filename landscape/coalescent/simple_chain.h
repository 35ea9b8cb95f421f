#ifndef TARNWICK_SIMPLE_CHAIN_H
#define TARNWICK_SIMPLE_CHAIN_H

#include <ostream>
#include <vector>

#include "world/log_file.h"

namespace tarnwick {

// A singly linked list of node pointers: a deme's lineages, its sampled
// lineages and its incoming lineages. It owns the nodes only when made so
// (then removing or clearing deletes them). T has an int listIndex, its
// position in the gene tree's node list.
template <class T>
class TISimpleChain {
public:
    struct Link {
        T* data = nullptr;
        Link* next = nullptr;
    };

    explicit TISimpleChain(bool ownsElements = false) : owning(ownsElements) {}
    TISimpleChain(const TISimpleChain&) = delete;
    TISimpleChain& operator=(const TISimpleChain&) = delete;
    ~TISimpleChain() { clear(); }

    int count() const { return size; }
    bool ownsElements() const { return owning; }

    // A link at the tail.
    void append(T* node) {
        Link* link = newLink(node);
        if (head == nullptr) {
            head = tail = link;
            size = 1;
        } else {
            tail->next = link;
            tail = link;
            ++size;
        }
    }

    // The link at rank (from 0); the head link for a rank at or beyond the
    // count; a link without a node when the list is empty.
    Link* elementAtRank(const int& rank) {
        if (head == nullptr) return &nullLink;
        if (rank >= size || rank < 0) return head;
        Link* link = head;
        for (int r = 0; r < rank; ++r) link = link->next;
        return link;
    }
    // The node at rank, with elementAtRank's rule for other ranks.
    T* dataAtRank(const int& rank) { return elementAtRank(rank)->data; }

    // A pass over the list from its head that can unlink the node it stands
    // on, the next one then standing in its place, as its rank does: a walk
    // that takes some of the nodes out costs one step per node, where
    // looking each up by its rank costs the rank.
    class Pass {
    public:
        explicit Pass(TISimpleChain& chain) : chain(chain), at(chain.head) {}
        // The node it stands on; null past the tail.
        T* node() const { return at ? at->data : nullptr; }
        void next() {
            if (at == nullptr) return;
            before = at;
            at = at->next;
        }
        // Unlinks the node it stands on and gives it (null, the node
        // deleted, when the list owns it); null past the tail.
        T* take() {
            Link* gone = at;
            if (gone == nullptr) return nullptr;
            at = gone->next;
            if (before == nullptr)
                chain.head = at;
            else
                before->next = at;
            if (gone == chain.tail) chain.tail = before;
            --chain.size;
            T* node = gone->data;
            freeLink(gone);
            if (chain.owning) {
                delete node;
                return nullptr;
            }
            return node;
        }

    private:
        TISimpleChain& chain;
        Link* before = nullptr;
        Link* at;
    };

    // Unlinks the node at rank and gives it (null, the node deleted, when the
    // list owns it). A rank outside the list changes nothing and gives null.
    T* removeAtRank(const int& rank) {
        if (rank < 0 || rank >= size) return nullptr;
        Link* gone;
        if (rank == 0) {
            gone = head;
            head = head->next;
            if (head == nullptr) tail = nullptr;
        } else {
            Link* before = head;
            for (int r = 1; r < rank; ++r) before = before->next;
            gone = before->next;
            before->next = gone->next;
            if (gone == tail) tail = before;
        }
        --size;
        T* node = gone->data;
        freeLink(gone);
        if (owning) {
            delete node;
            return nullptr;
        }
        return node;
    }

    // Puts merged in place of the node at the lower of the two ranks (given
    // back in first) and unlinks the node at the higher (given back in
    // second, deleted and null when the list owns it). Ranks outside the list
    // or equal ranks write why to the log and change nothing.
    void replacePairAtRanks(T*& first, T*& second, T* const& merged, const int& rankA, const int& rankB) {
        if (rankA >= size || rankB >= size || rankA < 0 || rankB < 0) {
            logFile << rankA << " " << rankB << "\n"
                    << "Error: object with a rank higher than the size of the chain list\n"
                    << "Close the window (advised) or press any key to continue" << std::endl;
            return;
        }
        if (rankA == rankB) {
            logFile << rankA << " " << rankB << "\n"
                    << "Error: two objects of the same rank cannot be replaced by one in the chain list"
                    << std::endl;
            return;
        }
        const int lo = rankB <= rankA ? rankB : rankA;
        const int hi = rankB <= rankA ? rankA : rankB;
        Link* low = head;
        for (int r = 0; r < lo; ++r) low = low->next;
        first = low->data;
        low->data = merged;
        Link* before = low;
        for (int r = lo + 1; r < hi; ++r) before = before->next;
        Link* gone = before->next;
        second = gone->data;
        before->next = gone->next;
        if (gone == tail) tail = before;
        freeLink(gone);
        --size;
        if (owning) {
            delete second;
            second = nullptr;
        }
    }

    // The same by the nodes' positions in the gene tree's node list: the
    // first link holding a or b takes merged, the next one is unlinked.
    void replacePairByIndex(T* a, T* b, T* merged) {
        const int ia = a->listIndex, ib = b->listIndex;
        Link* before = nullptr;
        bool replaced = false;
        for (Link* link = head; link != nullptr; before = link, link = link->next) {
            if (link->data == nullptr || (link->data->listIndex != ia && link->data->listIndex != ib)) continue;
            if (!replaced) {
                link->data = merged;
                replaced = true;
                continue;
            }
            before->next = link->next;
            if (link == tail) tail = before;
            freeLink(link);
            --size;
            if (owning) delete b;
            return;
        }
    }

    // The list made again of the nodes given, in their order, null ones
    // left out; its own links are reused and the cursor is reset. For a
    // list that does not own its nodes (it deletes none).
    void assign(const std::vector<T*>& nodes) {
        Link* spare = head;
        cursor = nullptr;
        head = tail = nullptr;
        size = 0;
        for (T* node : nodes) {
            if (node == nullptr) continue;
            Link* link = spare;
            if (link != nullptr) {
                spare = link->next;
                link->data = node;
                link->next = nullptr;
            } else {
                link = newLink(node);
            }
            if (head == nullptr)
                head = link;
            else
                tail->next = link;
            tail = link;
            ++size;
        }
        while (spare != nullptr) {
            Link* next = spare->next;
            freeLink(spare);
            spare = next;
        }
    }

    // Every link freed (and, when owning, every node deleted); the cursor
    // is left as it was.
    void clear() {
        Link* link = head;
        while (link != nullptr) {
            Link* next = link->next;
            if (owning) delete link->data;
            freeLink(link);
            link = next;
        }
        head = tail = nullptr;
        size = 0;
    }

    // Moves every link of other to the tail, in order; other is left empty.
    void takeAll(TISimpleChain& other) {
        if (other.head == nullptr) return;
        if (head == nullptr)
            head = other.head;
        else
            tail->next = other.head;
        tail = other.tail;
        size += other.size;
        other.head = other.tail = nullptr;
        other.size = 0;
    }

    // A cursor walk: start gives the node at rank 0 (null when empty), each
    // step the next one, null past the tail.
    T* start() {
        cursor = head;
        return cursor ? cursor->data : nullptr;
    }
    T* step() {
        if (cursor == nullptr || cursor->next == nullptr) {
            cursor = nullptr;
            return nullptr;
        }
        cursor = cursor->next;
        return cursor->data;
    }

    // Read-only iteration for walks that need no cursor.
    class const_iterator {
    public:
        explicit const_iterator(const Link* link) : link(link) {}
        T* operator*() const { return link->data; }
        const_iterator& operator++() {
            link = link->next;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return link != other.link; }

    private:
        const Link* link;
    };
    const_iterator begin() const { return const_iterator(head); }
    const_iterator end() const { return const_iterator(nullptr); }

private:
    // Links go back to a pool of the program's one thread and are taken
    // from it again: a walk moves lineages between lists all the time. The
    // pool lives as long as the program, so that lists destroyed at its end
    // can still return their links.
    struct Pool {
        Link* spare = nullptr;
    };
    static Pool& pool() {
        static Pool* links = new Pool;
        return *links;
    }
    static Link* newLink(T* node) {
        Pool& p = pool();
        if (p.spare == nullptr) return new Link{node, nullptr};
        Link* link = p.spare;
        p.spare = link->next;
        link->data = node;
        link->next = nullptr;
        return link;
    }
    static void freeLink(Link* link) {
        Pool& p = pool();
        link->next = p.spare;
        p.spare = link;
    }

    Link* cursor = nullptr;
    Link* head = nullptr;
    Link* tail = nullptr;
    Link nullLink;
    int size = 0;
    bool owning;
};

}  // namespace tarnwick

#endif
