// The OpenGL driver's own object behind an interface pointer a caller hands
// back, or null when the pointer is null or the object is not of that class
// (made by another device, such as the recording one). The classes are
// final, so comparing the dynamic type is enough: far cheaper than a
// dynamic_cast on the path every draw takes.
#pragma once

#include <type_traits>
#include <typeinfo>

template <typename Object, typename Interface>
Object *DriverObject(Interface *pointer)
{
    static_assert(std::is_final_v<Object>, "only a final class is told apart by its type alone");
    return pointer != nullptr && typeid(*pointer) == typeid(Object) ? static_cast<Object *>(pointer) : nullptr;
}
