#pragma once
// Base of every automation object: reference-counted, with a queryable type name.

#include <memory>
#include <string>

namespace automation {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    // The class name that the automation platform's TypeName gives ("Range", "ModelPart", ...).
    virtual std::string TypeName() const = 0;
};

using ObjectRef = std::shared_ptr<Object>;

// The object as its concrete class, or null when it is of another class.
template <class T>
std::shared_ptr<T> objectAs(const ObjectRef& o)
{
    return std::dynamic_pointer_cast<T>(o);
}

}  // namespace automation
