// Active neck dots: the dots control limited to the note slots shown as sounding.
#include "IvandrilActiveDotsControl.h"
