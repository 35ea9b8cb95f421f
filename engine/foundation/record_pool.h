#ifndef OMBRECALC_RECORD_POOL_H
#define OMBRECALC_RECORD_POOL_H

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

// The sanitizers watch every record on its own: under them every record comes
// from the heap.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OMBRECALC_POOLED_RECORDS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define OMBRECALC_POOLED_RECORDS 0
#endif
#endif
#ifndef OMBRECALC_POOLED_RECORDS
#define OMBRECALC_POOLED_RECORDS 1
#endif

namespace ombrecalc {

// Records of one class made and deleted by the thousand, handed out from
// blocks of perBlock and taken back onto a free list, for the class's own
// operator new and delete. A record of another size (a derived class) comes
// from the heap. The pool is made once and never destroyed, so that records
// freed by static objects' destructors at exit still have it.
template <class T, std::size_t perBlock>
class RecordPool {
public:
    static void* take(std::size_t size) {
        if (!pooled || size != sizeof(T)) return ::operator new(size);
        return instance().take_one();
    }
    static void give(void* p, std::size_t size) noexcept {
        if (p == nullptr) return;
        if (!pooled || size != sizeof(T)) return ::operator delete(p, size);
        instance().give_one(p);
    }

private:
    static constexpr bool pooled = OMBRECALC_POOLED_RECORDS != 0;

    union Free {
        Free* next;
        alignas(T) unsigned char record[sizeof(T)];
    };

    static RecordPool& instance() {
        static RecordPool* pool = new RecordPool;
        return *pool;
    }
    // Records given back first, then the current block's untouched ones in
    // address order: a block's pages are touched only as records are made
    // in them, so a block partly used costs no more memory than its records.
    void* take_one() {
        if (Free* f = _free) {
            _free = f->next;
            return f;
        }
        if (_next == _end) grow();
        return _next++;
    }
    void give_one(void* p) {
        Free* f = static_cast<Free*>(p);
        f->next = _free;
        _free = f;
    }
    // Throws std::bad_alloc as a plain new would; the slots are left
    // uninitialised, as the heap would give them.
    void grow() {
        _blocks.push_back(std::unique_ptr<Free[]>(new Free[perBlock]));
        _next = _blocks.back().get();
        _end = _next + perBlock;
    }

    std::vector<std::unique_ptr<Free[]>> _blocks;
    Free* _free = nullptr;
    // The current block's records not yet handed out.
    Free* _next = nullptr;
    Free* _end = nullptr;
};

}  // namespace ombrecalc

#endif
