// The picture a browser shows for an IMG once the page's scripts have loaded it: lazy-loading
// pages put a placeholder (a 1x1 GIF, a data: address or nothing) in src and the real address in
// a data attribute or a srcset, or in the srcset of a <picture>'s <source>.
#pragma once

#include <functional>
#include <string_view>

#include "OrvoPlatform/core/String.h"

class COXParserElement;

namespace OXLazyPicture {

// The address of the largest candidate of a srcset text ("a.jpg 320w, b.jpg 640w" gives b.jpg;
// width descriptors before densities, no descriptor counting as 1x, data: addresses skipped);
// empty when it names none.
CString LargestCandidate(std::wstring_view srcset);

// The address the IMG shows: a lazy attribute (data-src, data-original, data-lazy-src,
// data-actualsrc, data-url, data-lazy, data-lazyload, data-echo, data-ks-lazyload, zoomfile,
// file), else the picture source before it (sourceCandidate, the largest candidate of the first
// <source> srcset), else the largest candidate of its own srcset (data-srcset, data-lazy-srcset,
// srcset), else src. A lazy attribute or src holding a JSON object ({"src":"/a.jpg","w":800})
// names the address its key "original", "large", "full", "src", "url", "href", "image" or "img"
// holds, else its first value that reads as an address.
// Empty when src is already that address or nothing better is named.
CString ShownSource(const COXParserElement& image, const CString& sourceCandidate);

// The same for an IMG read elsewhere than the tree: attribute answers an attribute's value by
// its name, as written (empty when it has none).
CString ShownSource(const std::function<CString(const wchar_t*)>& attribute, const CString& sourceCandidate);

}  // namespace OXLazyPicture
