#pragma once
// What --list prints: the factory programs, the styles, feels and keys, and
// every parameter --set accepts, all read from the plug-in's own tables; as
// text to read, or as JSON for scripts.

#include <ostream>

class VlkProcessor;

namespace vlkrender
{

void printList(std::ostream& out, VlkProcessor& processor);

// The same as one JSON object on one line, for scripts: "programs",
// "styles", "feels", "keys" and "parameters", each an array.
void printListJson(std::ostream& out, VlkProcessor& processor);

} // namespace vlkrender
