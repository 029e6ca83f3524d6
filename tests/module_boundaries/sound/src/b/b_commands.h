#pragma once
#include "a/a_commands.h"
#include "b/b.h"
