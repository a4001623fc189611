/*
 * Gives the destructors of the three reader interfaces their single definition.
 */
#include "OrvoCmnDll/markup/IReader.h"

IReader::~IReader() = default;
IIXMLReader::~IIXMLReader() = default;
IIDbReader::~IIDbReader() = default;
