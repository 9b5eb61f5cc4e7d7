#include "Enums.h"
