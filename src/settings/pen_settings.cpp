// The pen width and pen colour settings.
#include "app/form1.h"

using namespace platform;

void TForm1::PenWidth1Click(TObject*) {}
void TForm1::PenColor1Click(TObject*) {}
