#include "bottom/b.h"
#include "middle/m.h"
