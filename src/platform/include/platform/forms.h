// Everything game code may use of the forms layer, in one include.
#pragma once

#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/form.h"
#include "platform/keys.h"
#include "platform/menus.h"
#include "platform/timer.h"
#include "platform/types.h"
