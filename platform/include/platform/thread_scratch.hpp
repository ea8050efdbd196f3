#pragma once

#include <utility>

// A thread's own scratch object (a buffer kept between calls on that thread), for what would be a
// `thread_local` object with a destructor. With mingw-w64's g++ such an object is destroyed after
// the emulated thread-local storage that holds it was freed (its blocks go back to the heap first),
// so every thread that ends corrupts the heap. Here the `thread_local` is only a pointer; the object
// lives on the heap and is destroyed by at_thread_exit:
//
//     thread_local platform::ThreadScratch<std::vector<int>> t_indices;
//     std::vector<int>& indices = t_indices.get();
//
// A `thread_local` of a trivially destructible type (a number, a pointer, a plain struct) needs none
// of this.
namespace platform {

// Runs cleanup(data) on the calling thread when it ends, the handlers of one thread in the reverse
// order of their registration. Not from a handler or a thread_local's destructor.
void at_thread_exit(void (*cleanup)(void*), void* data);

template <class T>
class ThreadScratch {
public:
    constexpr ThreadScratch() = default;

    // The calling thread's object, made from `args` on its first call.
    template <class... Args>
    T& get(Args&&... args) {
        if (object_ == nullptr) {
            object_ = new T(std::forward<Args>(args)...);
            at_thread_exit(&destroy, object_);
        }
        return *object_;
    }

private:
    static void destroy(void* object) { delete static_cast<T*>(object); }

    T* object_ = nullptr;
};

}  // namespace platform
