import { expect, it } from 'vitest';
import { tidyRecognizedText } from './recognized-text';
import { screenshotFileName } from './save';

it.each([
  ['今 天 天 气', '今天天气'],
  ['  Hello world  \n', 'Hello world'],
  ['会议 at 10 点 开始', '会议 at 10 点开始'],
  ['中\n文', '中文'],
  ['', ''],
])('tidies %j', (raw, tidy) => {
  expect(tidyRecognizedText(raw)).toBe(tidy);
});

it('names a saved screenshot after the UTC time', () => {
  expect(screenshotFileName(new Date('2026-03-04T05:06:07.890Z'))).toBe('ovix-20260304050607.png');
});
