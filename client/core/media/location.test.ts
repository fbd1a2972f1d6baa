import { describe, expect, it } from 'vitest';
import { placesOf, searchAddress, searchAddressUrl } from './geocode';
import { tilesAround, worldPixel } from './snapshot';

describe('address search', () => {
  it('asks the geocoder with the query as one parameter', () => {
    const url = new URL(searchAddressUrl('https://geo.example/search?key=k', '外滩 & 18号'));
    expect(url.origin + url.pathname).toBe('https://geo.example/search');
    expect(url.searchParams.get('q')).toBe('外滩 & 18号');
    expect(url.searchParams.get('key')).toBe('k');
    expect(url.searchParams.get('format')).toBe('jsonv2');
  });

  it('keeps only places with a name and coordinates on the globe', () => {
    expect(placesOf([
      { display_name: ' 外滩 ', lat: '31.24', lon: '121.49' },
      { display_name: 'no place', lat: '', lon: '121' },
      { display_name: 'off the globe', lat: '91', lon: '0' },
      { display_name: '', lat: '1', lon: '1' },
      { display_name: 'text', lat: 'north', lon: '1' },
      null,
      'x',
    ])).toEqual([{ name: '外滩', lat: 31.24, lng: 121.49 }]);
    expect(placesOf({ error: 'quota' })).toEqual([]);
  });

  it('asks nothing for an empty query and fails on a refused answer', async () => {
    const asked: string[] = [];
    const fetchFn = (async (url: string) => {
      asked.push(url);
      return new Response('busy', { status: 503 });
    }) as unknown as typeof fetch;
    expect(await searchAddress('https://geo.example/search', '  ', fetchFn)).toEqual([]);
    expect(asked).toEqual([]);
    await expect(searchAddress('https://geo.example/search', '外滩', fetchFn)).rejects.toThrow('503');
  });
});

describe('the snapshot’s tiles', () => {
  it('places the point at the world’s pixel centre of the tile grid', () => {
    expect(worldPixel({ lat: 0, lng: 0 }, 1)).toEqual({ x: 256, y: 256 });
    const north = worldPixel({ lat: 89.9, lng: -180 }, 0);
    expect(north.x).toBe(0);
    expect(north.y).toBeCloseTo(0, 5);
  });

  it('covers the picture around the point with the tiles it needs', () => {
    const tiles = tilesAround('https://{s}.t.example/{z}/{x}/{y}.png', { lat: 0, lng: 0 }, 1, 200, 100);
    expect(tiles).toEqual([
      { url: 'https://a.t.example/1/0/0.png', left: -156, top: -206 },
      { url: 'https://a.t.example/1/1/0.png', left: 100, top: -206 },
      { url: 'https://a.t.example/1/0/1.png', left: -156, top: 50 },
      { url: 'https://a.t.example/1/1/1.png', left: 100, top: 50 },
    ]);
  });

  it('wraps across the date line and leaves out rows beyond the poles', () => {
    const tiles = tilesAround('t/{z}/{x}/{y}', { lat: 85.05, lng: 179.99 }, 2, 200, 100);
    expect(tiles.map((t) => t.url)).toEqual(['t/2/3/0', 't/2/0/0']);
  });
});
