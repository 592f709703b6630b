#include "platform/FontPreload.h"

// Windows keeps its fonts ready for every program: there is no configuration to read ahead.
FontPreload::FontPreload() = default;

FontPreload::~FontPreload() = default;

void FontPreload::wait() { }
