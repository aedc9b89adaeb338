// The ship's step, the hit test and the explosion.
#include "app/form1.h"

using namespace platform;

void TForm1::TM2Timer(TObject*) {}
