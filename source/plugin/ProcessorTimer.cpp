// Parameter mirror (placeholder).
#include "VlkProcessor.h"

void VlkProcessor::timerCallback() {}
