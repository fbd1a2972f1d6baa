import { describe, expect, it } from 'vitest';
import { redPacketAmountText, redPacketToast } from './red-packet';

describe('red packet texts', () => {
  it.each([
    ['', '￥0.00', '输入的金额为：￥0.00'],
    ['8', '￥8.00', '输入的金额为：￥8'],
    ['1.5', '￥1.50', '输入的金额为：￥1.5'],
    ['abc', '￥0.00', '输入的金额为：￥abc'],
  ])('%j shows %s and says %s', (typed, shown, toast) => {
    expect(redPacketAmountText(typed)).toBe(shown);
    expect(redPacketToast(typed)).toBe(toast);
  });
});
