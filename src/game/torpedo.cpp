// The torpedo's flight.
#include "app/form1.h"

using namespace platform;

void TForm1::TM1Timer(TObject*) {}
