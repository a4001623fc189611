// Root of the class-library objects: polymorphic, so that a registered CObject * can be
// converted with dynamic_cast to the interface a caller expects.
#pragma once

class CObject {
public:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual ~CObject();

    // Kept for the classes that override them; they do nothing here.
    virtual void AssertValid() const {}
};
