#include "screen/questions.h"

#include "screen/layout.h"

namespace kl {

LineValue readMemoLine(Console& con, LineKind kind) {
  const int line = con.cursorRow() - memoRow(0);
  const int messageLine = line < kMemoLines ? line + 1 : line - 1;
  return con.readLineIn({.lastCol = kMemoColumn + kMemoWidth - 1,
                         .messageRow = memoRow(messageLine),
                         .messageCol = kMemoColumn},
                        kind);
}

}  // namespace kl
