#pragma once
#include "a/records.h"
