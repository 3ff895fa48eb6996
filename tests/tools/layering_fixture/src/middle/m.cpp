#include "middle/m.h"

#include "top/t.h"
