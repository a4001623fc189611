/*
 * Gives the virtual destructor its one definition, outside the class body.
 */
#include "OrvoPlatform/core/ImageList.h"

CImageList::~CImageList() = default;
