import { describe, expect, it } from 'vitest';
import { FAVORITE_KINDS, filterFavorites, formatOfQuery, toFavorite, type Favorite } from './favorites';

const raw = (id: number, format: number, extra = '{"subtitle":"陈默"}') => ({ id, format, content: format ? '{}' : 'hi', extra, timestamp: 1 });
const list = [raw(1, 0), raw(2, 1), raw(3, 4), raw(4, 6), raw(5, 4)].map((r) => toFavorite(r)!) as Favorite[];

describe('favorites by kind', () => {
  it.each([
    ['全部收藏', [1, 2, 3, 4, 5]],
    ['文字', [1]],
    ['图片', [2]],
    ['文档', [3, 5]],
    ['链接', [4]],
    ['视频', []],
  ])('%s', (label, ids) => {
    const kind = FAVORITE_KINDS.find((k) => k.label === label)!;
    const query = kind.format === undefined ? undefined : String(kind.format);
    expect(filterFavorites(list, formatOfQuery(query)).map((f) => f.id)).toEqual(ids);
  });

  it('reads the query strictly: anything but a number shows every kind', () => {
    expect(['', 'x', '-1', '1.5', undefined].map(formatOfQuery)).toEqual([undefined, undefined, undefined, undefined, undefined]);
    expect(formatOfQuery(['4'])).toBe(4);
  });

  it('keeps the sender name from the extra and drops records it could not remove', () => {
    expect(toFavorite(raw(9, 0))?.subtitle).toBe('陈默');
    expect(toFavorite(raw(9, 0, 'not json'))?.subtitle).toBe('');
    expect([toFavorite(null), toFavorite({ id: 0 }), toFavorite({ id: 'a' })]).toEqual([null, null, null]);
  });
});
