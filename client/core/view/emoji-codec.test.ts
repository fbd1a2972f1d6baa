import { describe, expect, it } from 'vitest';
import { emojReplace, emojToHtml } from './emoji-codec';
import { emoJSON, emojiSource } from './emoji-table';

const smile = emojiSource('{微笑}');
const pic = (src: string, h: number) => `<img src="${src}" height="${h}" class="layim-chat-face">`;

describe('emoji table', () => {
  it('has 183 unique tokens of at most 4 characters, each with its own picture', () => {
    expect(emoJSON).toHaveLength(183);
    expect(new Set(emoJSON.map((e) => e.name)).size).toBe(183);
    expect(new Set(emoJSON.map((e) => e.src)).size).toBe(183);
    for (const e of emoJSON) {
      expect(e.name).toMatch(/^\{[^{}]{1,2}\}$/);
      expect(e.src).toMatch(/e\d{3}/);
    }
    expect([emoJSON[0].name, emoJSON[182].name]).toEqual(['{微笑}', '{象}']);
  });
});

describe('emojReplace (editor to text)', () => {
  it.each([
    ['pictures become their tokens', `a<img src="x.svg" data-custom="{微笑}" class="f">b<img data-custom='{OK}'>`, 'a{微笑}b{OK}'],
    ['pictures without a token stay', '<img src="x.png">', '<img src="x.png">'],
    ['"name=" is removed everywhere', 'name=1 and myname=2', '1 and my2'],
    ['empty input', '', ''],
  ])('%s', (_what, input, expected) => {
    expect(emojReplace(input)).toBe(expected);
  });
});

describe('emojToHtml (text to pictures)', () => {
  it.each([
    ['a token becomes a picture of the given height', '你好{微笑}', 24, `你好${pic(smile, 24)}`],
    ['every occurrence is replaced', '{微笑}{微笑}', 16, pic(smile, 16).repeat(2)],
    ['a 4-character run that is no token gets an empty source', '{xy}', 26, pic('', 26)],
    ['a long run before any emoji leaves the whole text unconverted', '{abcdef}{微笑}', 24, '{abcdef}{微笑}'],
    ['a long run after an emoji stops there', '{微笑}{abcdef}{OK}', 24, `${pic(smile, 24)}{abcdef}{OK}`],
    ['text without braces is unchanged', 'plain <b>text</b>', 24, 'plain <b>text</b>'],
  ])('%s', (_what, input, height, expected) => {
    expect(emojToHtml(input, height)).toBe(expected);
  });

  it('round-trips through the editor form', () => {
    const text = '早{微笑}安{OK}';
    const editor = emoJSON
      .filter((e) => text.includes(e.name))
      .reduce((t, e) => t.split(e.name).join(`<img src="${e.src}" data-custom="${e.name}">`), text);
    expect(emojReplace(editor)).toBe(text);
  });
});
