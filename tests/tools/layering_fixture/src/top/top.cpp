#include "top/t.h"
#include "bottom/b.h"
