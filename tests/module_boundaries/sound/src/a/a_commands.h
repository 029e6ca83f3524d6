#pragma once
#include "a/a.h"
#include "commands/command.h"
