// The built-in message texts and the message boxes that show them.
#include "ui/services/messages.h"

#include "platform/module.h"
#include "platform/wide.h"
#include "settings/module.h"

namespace {

// Finds a message text by its id and shows it in a message box. ShowMessageById gets the text
// through LoadMessageText, which searches the built-in table first and turns to the module's
// string table only for an id not found there. The search stops at the row with id 0, so a row
// added after it would not be found.
const BuiltinMessage kMessages[] = {
    {2411, WSTR("ﾌｫｰﾑｵｰﾊﾞｰﾚｲﾃﾞｰﾀを送信しました。\n\n正常に登録できたかどうかを確認するために、送信終了後ﾌﾟﾘﾝﾀﾌｫﾙﾀﾞからﾄ"
                "ﾞﾗｲﾊﾞのﾌﾟﾛﾊﾟﾃｨ画面を表示し、「印刷設定」ﾌﾟﾛﾊﾟﾃｨ画面の「拡張処理設定」ﾀﾌﾞ画面にある「ﾌﾟﾘﾝﾀからｵｰﾊﾞｰﾚｲ情"
                "報を取得」ﾎﾞﾀﾝを押してください。")},
    {2412, WSTR("ｵｰﾊﾞｰﾚｲﾃﾞｰﾀを削除しました。\n\n正常に削除されたかどうかを確認するために、ﾌﾟﾘﾝﾀﾌｫﾙﾀﾞからﾄﾞﾗｲﾊﾞのﾌﾟﾛﾊﾟﾃｨ"
                "を表示し、「印刷設定」ﾌﾟﾛﾊﾟﾃｨ画面の「拡張処理設定」ﾀﾌﾞ画面にある「ﾌﾟﾘﾝﾀからｵｰﾊﾞｰﾚｲ情報を取得」ﾎﾞﾀﾝを押"
                "してください。")},
    {2430, WSTR("解像度が変更されました。設定されたデータが現在の\n解像度で不正な値になる可能性があります。\n")},
    {2438,
     WSTR("このファイルはちがう解像度で設定されたデータです。\n現在の解像度では不正な値になる可能性があります。\n")},
    {2431, WSTR("特に以下のデータについて、現在の解像度で\n正当なデータかどうかを確認してください。\n\t・用紙サイズ\n\t"
                "・フォントサイズ")},
    {2432, WSTR("ファイルのデータを読み込みますか？")},
    {2433, WSTR("機種が変更されました。設定されたデータが現在の\n機種では不正な値になる可能性があります。\n")},
    {2434, WSTR("特に以下のデータについて現在の機種で、\n正当なデータかどうかを確認してください。\n\t・動作モード\n")},
    {2439, WSTR("このファイルは違う機種で設定されたデータです。\n現在の機種では不正な値になる可能性があります。\n")},
    {2440, WSTR("読み込んだクリエイトフォント名が現在の環境で\n使用されているフォント名と重複する可能性があ\nります。\n"
                "重複していないことを確認してください。")},
    {2202,
     WSTR("用紙幅の設定が間違っています。\n《印字可能領域のラベル左端と幅を加算した値がラベル幅より\n大きいです。》")},
    {2203, WSTR("用紙長さの設定が間違っています。\n《印字可能領域のラベル上端と長さを加算した値がラベル長さより大きいで"
                "す。》")},
    {0, nullptr},
};

}  // namespace

const BuiltinMessage* BuiltinMessages() { return kMessages; }

// size counts characters, not bytes. Sizes below 1 are turned away early, since LoadStringW given
// 0 would store a pointer to the resource in the buffer instead of text.
void LoadMessageText(WCHAR* buffer, DWORD messageId, int size) {
  if (buffer == nullptr || size <= 0) return;
  // An id found in neither place leaves this empty text, not stale buffer contents.
  buffer[0] = 0;
  for (const BuiltinMessage* m = kMessages; m->id != 0; ++m) {
    if (m->id == messageId) {
      WideCopy(buffer, (size_t)size, m->text);
      return;
    }
  }
  LoadStringW(GetModuleInstance(), messageId, buffer, size);
}

int ShowMessageById(HWND window, DWORD messageId, UINT type) {
  WCHAR caption[80] = {};
  // A null window gives a box with an empty caption and no owner.
  if (window != nullptr) GetWindowTextW(window, caption, 80);
  WCHAR text[256];
  LoadMessageText(text, messageId, 256);
  return MessageBoxW(window, text, caption, type);
}
