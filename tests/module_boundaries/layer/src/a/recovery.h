#pragma once
#include "a/a_commands.h"
