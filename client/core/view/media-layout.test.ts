import { describe, expect, it } from 'vitest';
import { burnLabel, burnPlaceholder, burnRemaining, isBurnt } from './burn';
import { fileIcon, fileSizeLabel, fitPicture, linkAddressLabel, mediaBubbleSize, scaleImage, voiceWidth } from './media-layout';

describe('bubble sizes', () => {
  it.each([
    [1, 38],
    [10, 74],
    [19, 106.4],
    [20, 144.26],
    [60, 220],
  ])('a voice clip of %s s is %s px wide', (seconds, width) => {
    expect(voiceWidth(seconds)).toBeCloseTo(width, 2);
  });

  it.each([
    [150, 180, 150, 180],
    [400, 100, 200, 50],
    [100, 400, 50, 200],
    [200, 100, 200, 100],
    [0, 0, 0, 0],
  ])('a picture of %s × %s is shown %s × %s', (w, h, width, height) => {
    expect(fitPicture(w, h)).toEqual({ width, height });
  });

  it.each([
    [479, 300, 479, 300],
    [960, 480, 480, 240],
    [300, 900, 160, 480],
    [1000, 333, 480, 159],
  ])('a picture of %s × %s gets a %s × %s thumbnail', (w, h, width, height) => {
    expect(scaleImage(w, h)).toEqual({ width, height });
  });
});

describe('file bubbles', () => {
  it.each([
    [0, '0B'],
    [1023, '1023B'],
    [1024, '1.00KB'],
    [1536, '1.50KB'],
    [5 * 1024 ** 2, '5.00MB'],
    [3 * 1024 ** 3, '3.00GB'],
  ])('%s bytes read %s', (bytes, label) => {
    expect(fileSizeLabel(bytes)).toBe(label);
  });

  it.each([
    ['报告.PDF', 'pdf'],
    ['a.tar.xlsx', 'xlsx'],
    ['photo.JPEG', 'jpeg'],
    ['archive.zip', 'file'],
    ['noext', 'file'],
    [undefined, 'file'],
  ])('%s has the %s icon', (name, icon) => {
    expect(fileIcon(name)).toBe(icon);
  });

  it('shows a link by scheme and host', () => {
    expect(linkAddressLabel('https://example.net')).toBe('https://example.net');
    expect(linkAddressLabel('https://example.com:8443/a?b')).toBe('https://example.com:8443');
    expect(linkAddressLabel('not a url')).toBe('');
    expect(linkAddressLabel('mailto:a@b.cn')).toBe('');
  });

  it.each([
    ['a picture thumbnail', 1, { tw: 150, th: 90, ow: 3000, oh: 1800 }, 150, 90],
    ['a picture with its original size only', 1, { ow: 800, oh: 400 }, 200, 100],
    ['a video', 3, { width: 1280, height: 720 }, 200, 113],
    ['no size', 1, {}, 200, 200],
    ['a zero size', 3, { width: 0, height: 0 }, 200, 200],
    ['a negative size', 1, { tw: -50, th: 80 }, 200, 200],
    ['sizes that are no numbers', 3, { width: 'wide', height: null }, 200, 200],
    ['endless sizes', 1, { tw: 'Infinity', th: 1e400 }, 200, 200],
    ['an object for a size', 1, { tw: { a: 1 }, th: [300] }, 200, 200],
    ['a needle-thin picture', 1, { tw: 100000, th: 1 }, 200, 40],
    ['a tall thread', 3, { width: 2, height: 90000 }, 40, 200],
  ])('%s gets a bubble of its own', (_what, format, content, width, height) => {
    expect(mediaBubbleSize(format, content)).toEqual({ width, height });
  });
});

describe('burn after reading', () => {
  it.each([
    [0.5, '0s'],
    [1, '1s'],
    [59.2, '60s'],
    [61, '2min+'],
    [3599, '60min+'],
    [3601, '2h+'],
    [604800, '1w+'],
    [604799, '7d+'],
    [86400, '1d+'],
    [2592000, '30d+'],
  ])('%s s left reads %s', (seconds, label) => {
    expect(burnLabel(seconds)).toBe(label);
  });

  it('counts down from the moment the message was read, never above its time', () => {
    expect(burnRemaining(30, 0, 5000)).toBeNull();
    expect(burnRemaining(30, 10_000, 20_000)).toBe(20);
    expect(burnRemaining(30, 10_000, 5_000)).toBe(30);
    expect(isBurnt(burnRemaining(30, 10_000, 39_500))).toBe(true);
    expect(isBurnt(burnRemaining(30, 10_000, 38_000))).toBe(false);
  });

  it('names the chosen time in the editor', () => {
    expect(burnPlaceholder(1800)).toBe('将在30分钟后删除');
    expect(burnPlaceholder(0)).toBe('');
  });
});
