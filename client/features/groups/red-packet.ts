// Texts of the red packet form. The amount is whatever was typed (at most four characters); what is not a
// number shows as zero rather than "NaN".

/** The large amount under the form: "￥" and two decimals. */
export function redPacketAmountText(typed: string): string {
  const value = Number(typed.trim());
  return '￥' + (typed.trim() && Number.isFinite(value) ? value : 0).toFixed(2);
}

/** The toast of "塞钱进红包": the amount as typed, "0.00" when empty. */
export function redPacketToast(typed: string): string {
  return '输入的金额为：￥' + (typed.trim() || '0.00');
}
