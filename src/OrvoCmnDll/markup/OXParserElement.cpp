// COXParserElement of OXParser.h: children, attributes, values and paths.
#include <algorithm>
#include <cwchar>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoCmnDll/markup/OXParser.h"

namespace {

// The length test comes first, so a CString copy of the field is built only when the lengths agree
// and case is to be ignored.
bool SameName(const CString& name, std::wstring_view field, int withCase) {
    if (static_cast<size_t>(name.GetLength()) != field.size())
        return false;
    if (withCase)
        return name.view() == field;
    return name.CompareNoCase(CString(field)) == 0;
}

}  // namespace

COXParserElement::COXParserElement() {
    m_nType = OX_ELEMENT;
}

// The new element records its parent but does not join the parent's child list; AddElement and
// InsertElement do that as a separate step. With no parent the level is 0, whereas
// COXParserObject::SetParent gives 1 for a null parent.
COXParserElement::COXParserElement(COXParserElement* parent, CString name, CString attributes)
    : COXParserObject(parent, OX_ELEMENT, std::move(name)) {
    SetAttributeStr(std::move(attributes));
    m_nLevel = parent ? parent->GetLevel() + 1 : 0;
}

COXParserElement::~COXParserElement() {
    ClearAttributes();
    ClearObjects();
}

// Deletes whole subtrees with an explicit stack instead of recursion, so nesting depth costs heap
// and not call stack. The swap leaves the caller's list empty before the first delete.
void COXParserElement::DeleteNodes(NodeList& nodes) {
    NodeList pending;
    pending.swap(nodes);
    while (!pending.empty()) {
        COXParserObject* node = pending.back();
        pending.pop_back();
        if (node && node->GetType() == OX_ELEMENT) {
            if (auto* element = node->AsElement()) {
                pending.insert(pending.end(), element->m_children.begin(), element->m_children.end());
                // The children are now on the stack. If they stayed listed here too, the element's
                // destructor would delete them through ClearObjects and the loop would delete them
                // a second time.
                element->m_children.clear();
            }
        }
        delete node;
    }
}

// The element owns the node from here on, because its destructor deletes the children. The node
// must not be listed in another parent, or both would delete it.
COXParserObject* COXParserElement::AddObject(COXParserObject* node) {
    if (!node)
        return nullptr;
    node->SetParent(this);
    m_children.push_back(node);
    return node;
}

// An index equal to NumObjects() appends. On a null return the node is untouched and still belongs
// to the caller.
COXParserObject* COXParserElement::InsertObject(int index, COXParserObject* node) {
    if (!node || index < 0 || index > NumObjects())
        return nullptr;
    node->SetParent(this);
    m_children.insert(m_children.begin() + index, node);
    return node;
}

COXParserObject* COXParserElement::MoveObject(int index, COXParserObject* node) {
    if (!node)
        return nullptr;
    RemoveObject(node);
    // The index counts positions after the removal. With children A, B, C, moving A to 2 first
    // leaves B, C; min(2, 2) is 2, giving B, C, A. Larger indexes also land at the end.
    return InsertObject(std::min(index, NumObjects()), node);
}

COXParserElement* COXParserElement::AddElement(const wchar_t* name) {
    auto* element = new COXParserElement(this, name, L"");
    AddObject(element);
    return element;
}

COXParserElement* COXParserElement::InsertElement(int index, const wchar_t* name) {
    // The unique_ptr deletes the element when InsertObject refuses the index; release() hands it
    // over once the child list holds it.
    auto element = std::make_unique<COXParserElement>(this, name, L"");
    if (!InsertObject(index, element.get()))
        return nullptr;
    return element.release();
}

// Detaches without deleting, so the caller becomes the owner.
int COXParserElement::RemoveObject(COXParserObject* node) {
    auto it = std::find(m_children.begin(), m_children.end(), node);
    if (!node || it == m_children.end())
        return 0;
    m_children.erase(it);
    // Texts that are only views are copied now, since a detached node may outlive the buffer they
    // point into.
    node->OwnTexts();
    return 1;
}

// Gives the whole subtree its own copies of viewed texts, attributes included, again with a stack
// in place of recursion.
void COXParserElement::OwnTexts() {
    std::vector<COXParserElement*> pending{this};
    while (!pending.empty()) {
        COXParserElement* element = pending.back();
        pending.pop_back();
        // The qualified call covers only this element's own texts. An unqualified one would start
        // this walk again for the same element and never end.
        element->COXParserObject::OwnTexts();
        for (COXAttribute* attribute : element->m_attributes)
            attribute->OwnTexts();
        for (COXParserObject* child : element->m_children) {
            if (child && child->GetType() == OX_ELEMENT) {
                if (auto* below = child->AsElement()) {
                    pending.push_back(below);
                    continue;
                }
            }
            if (child)
                child->OwnTexts();
        }
    }
}

int COXParserElement::DelObject(int index) {
    COXParserObject* node = Object(index);
    if (!node)
        return 0;
    m_children.erase(m_children.begin() + index);
    // The node has left the child list, so a one-entry list is enough for DeleteNodes to free it
    // with everything below it.
    NodeList gone{node};
    DeleteNodes(gone);
    return 1;
}

int COXParserElement::DelObject(COXParserObject* node) {
    int index;
    return GetObjectIndex(node, index) ? DelObject(index) : 0;
}

// On failure index is set to -1, not left as it was; a null node counts as not found.
int COXParserElement::GetObjectIndex(COXParserObject* node, int& index) const {
    auto it = std::find(m_children.begin(), m_children.end(), node);
    if (!node || it == m_children.end()) {
        index = -1;
        return 0;
    }
    index = static_cast<int>(it - m_children.begin());
    return 1;
}

void COXParserElement::ClearObjects() {
    DeleteNodes(m_children);
}

// Takes ownership of the attribute. Duplicate names are not checked, and the FindAttribute
// overloads return the first match in list order.
COXAttribute* COXParserElement::AddAttribute(COXAttribute* attribute) {
    if (!attribute)
        return nullptr;
    attribute->SetParent(this);
    m_attributes.push_back(attribute);
    return attribute;
}

COXAttribute* COXParserElement::AddAttribute(const wchar_t* name, const wchar_t* value) {
    return AddAttribute(new COXAttribute(name, value));
}

COXAttribute* COXParserElement::AddAttribute(const wchar_t* name, int value) {
    return AddAttribute(new COXAttribute(name, value));
}

COXAttribute* COXParserElement::FindAttribute(const wchar_t* name, bool withCase) const {
    if (!name)
        return nullptr;
    // Names of another length never match (case is compared character by character), so
    // most attributes are passed without a comparison.
    const size_t length = std::wcslen(name);
    for (COXAttribute* attribute : m_attributes)
        if (attribute->GetTextView().size() == length && attribute->IsName(name, withCase))
            return attribute;
    return nullptr;
}

// Matches text values only, as IsValue gives 0 for an integer attribute; a null value matches
// nothing.
COXAttribute* COXParserElement::FindAttribute(const wchar_t* name, const wchar_t* value,
                                              bool withCase) const {
    if (!name)
        return nullptr;
    for (COXAttribute* attribute : m_attributes)
        if (attribute->IsName(name, withCase) && attribute->IsValue(value, withCase))
            return attribute;
    return nullptr;
}

// Compares attributes stored as integers only: one added with the text "5" is not found by the
// number 5.
COXAttribute* COXParserElement::FindAttribute(const wchar_t* name, int value, bool withCase) const {
    if (!name)
        return nullptr;
    for (COXAttribute* attribute : m_attributes)
        if (attribute->GetAttributeType() == COXAttribute::OX_VALUE_INT &&
            attribute->IsName(name, withCase) && attribute->GetIntValue() == value)
            return attribute;
    return nullptr;
}

// The name is matched without case and an integer value comes back as text. A missing attribute
// and an empty one both give an empty string.
CString COXParserElement::AttributeValue(const wchar_t* name) const {
    COXAttribute* attribute = FindAttribute(name, false);
    return attribute ? attribute->GetStringValue() : CString();
}

int COXParserElement::DelAttribute(int index) {
    COXAttribute* attribute = Attribute(index);
    if (!attribute)
        return 0;
    m_attributes.erase(m_attributes.begin() + index);
    delete attribute;
    return 1;
}

int COXParserElement::DelAttribute(COXAttribute* attribute) {
    auto it = std::find(m_attributes.begin(), m_attributes.end(), attribute);
    if (!attribute || it == m_attributes.end())
        return 0;
    return DelAttribute(static_cast<int>(it - m_attributes.begin()));
}

void COXParserElement::ClearAttributes() {
    for (COXAttribute* attribute : m_attributes)
        delete attribute;
    m_attributes.clear();
}

void COXParserElement::Clear() {
    ClearObjects();
    ClearAttributes();
}

// Joins the text and CDATA of direct children only; text inside child elements is left out.
// Trimming follows the joining, so blanks between pieces survive: " a" and " b " give "a b".
CString COXParserElement::GetElementValue() const {
    CString value;
    for (const COXParserObject* node : m_children)
        if (node->GetType() == OX_TEXT || node->GetType() == OX_CDATA)
            value += node->GetText();
    value.Trim(L' ');
    return value;
}

// Walks a path of names separated by backslashes, taking the first matching child at each step
// without backtracking. For "a\b", if the first a has no b, a later a is not tried.
COXParserElement* COXParserElement::FindElement(const wchar_t* path, int withCase) const {
    std::wstring_view rest(path ? path : L"");
    const COXParserElement* at = this;
    COXParserElement* found = nullptr;
    for (bool first = true;; first = false) {
        size_t cut = rest.find(L'\\');
        std::wstring_view field = rest.substr(0, cut);
        // A null path, an empty path and a leading backslash all end here.
        if (first && field.empty())
            return nullptr;
        found = nullptr;
        for (COXParserObject* node : at->m_children) {
            if (node->GetType() != OX_ELEMENT || !SameName(node->GetText(), field, withCase))
                continue;
            if ((found = node->AsElement()))
                break;
        }
        // A field without a match leaves the search at the same element, and the next field is
        // looked up from there; the last field alone decides the result.
        if (found)
            at = found;
        if (cut == std::wstring_view::npos)
            return found;
        rest.remove_prefix(cut + 1);
    }
}

// Tokens count from 0. In "a;b;;c" token 1 is "b" and token 3 is "c"; token 2 is empty, which
// looks the same as token 4, which does not exist.
CString COXParserElement::GetToken(const CString& text, int n, wchar_t separator) {
    if (text.IsEmpty() || n < 0)
        return CString();
    std::wstring_view rest = text.view();
    for (int i = 0; i < n; ++i) {
        size_t cut = rest.find(separator);
        if (cut == std::wstring_view::npos)
            return CString();
        rest.remove_prefix(cut + 1);
    }
    // Without a further separator find gives npos, and substr then takes everything left.
    return CString(rest.substr(0, rest.find(separator)));
}
