// The pen width and pen colour settings: ask in an input box, convert the
// answer, store it in the canvas's pen. A text that is not a number raises
// the conversion error, which the error report shows; the pen is then left
// as it was.
#include "app/form1.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"
#include "settings/pen_settings_texts.h"

using namespace platform;

void TForm1::PenWidth1Click(TObject*) {
  const std::string text = InputBox(kPenWidthCaption, kPenPrompt, kPenWidthDefault);
  const std::int32_t width = StrToInt(text);
  // The pen ignores a negative width, so the previous one stays.
  Canvas()->Pen().SetWidth(width);
}

void TForm1::PenColor1Click(TObject*) {
  const std::string text = InputBox(kPenColorCaption, kPenPrompt, kPenColorDefault);
  Canvas()->Pen().SetColor(StrToInt(text));
}
