#pragma once
// What --list prints: the factory programs, the styles, feels and keys, and
// every parameter --set accepts, all read from the plug-in's own tables.

#include <ostream>

class VlkProcessor;

namespace vlkrender
{

void printList(std::ostream& out, VlkProcessor& processor);

} // namespace vlkrender
