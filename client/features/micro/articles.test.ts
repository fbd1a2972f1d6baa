import { describe, expect, it } from 'vitest';
import { siteinfo } from '@/config/siteinfo';
import { articlesOf } from './articles';

const own = `${siteinfo.baseUrl}/file/ovix-micro-server-icon/2`;

describe('service-account articles', () => {
  it('reads a list as its banner followed by the items, skipping entries without title or link', () => {
    const content = JSON.stringify({
      banner: { title: '更新说明', image: own, url: 'https://a.cn/1' },
      items: [{ title: '五个习惯', url: 'https://a.cn/2' }, 'junk', { image: own }, { title: '群公告', link: 'https://a.cn/3' }],
    });
    expect(articlesOf(content, 7).map((a) => [a.title, a.url])).toEqual([
      ['更新说明', 'https://a.cn/1'],
      ['五个习惯', 'https://a.cn/2'],
      ['群公告', 'https://a.cn/3'],
    ]);
  });

  it('reads a card with its summary, and takes pictures only from our own server', () => {
    const [card] = articlesOf(JSON.stringify({ title: '周报', image: 'https://tracker.example/p.png', content: '本周要点', url: 'https://a.cn' }), 6);
    expect(card).toEqual({ title: '周报', image: '', url: 'https://a.cn', summary: '本周要点' });
    expect(articlesOf(JSON.stringify({ title: '周报', image: own }), 6)[0].image).toBe(own);
  });

  it('finds nothing in content that is not an article', () => {
    expect([articlesOf('not json', 7), articlesOf('{"banner":5}', 7), articlesOf('{}', 6)]).toEqual([[], [], []]);
  });
});
