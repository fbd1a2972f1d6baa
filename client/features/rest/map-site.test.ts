import { describe, expect, it } from 'vitest';
import { DEFAULT_MAP_SITE, mapSite } from './map-site';

describe('map settings', () => {
  it('are the public map with its attribution in a normal install', () => {
    expect(mapSite({}, {})).toEqual(DEFAULT_MAP_SITE);
  });

  it('take the page’s settings over the build’s, and skip unusable ones', () => {
    const built = { VITE_MAP_TILES: 'https://built/{z}/{x}/{y}.png', VITE_MAP_GEOCODER: 'https://built/search', VITE_MAP_ATTRIBUTION: '© Built' };
    expect(mapSite({ tiles: 'http://127.0.0.1:9/{z}/{x}/{y}.png', geocoder: 'http://127.0.0.1:9/search', attribution: '© Test' }, built)).toEqual({
      tiles: 'http://127.0.0.1:9/{z}/{x}/{y}.png', geocoder: 'http://127.0.0.1:9/search', attribution: '© Test',
    });
    expect(mapSite({ tiles: 'javascript:alert(1)//{z}{x}{y}', geocoder: 'file:///etc/passwd', attribution: 5 }, built)).toEqual({
      tiles: built.VITE_MAP_TILES, geocoder: built.VITE_MAP_GEOCODER, attribution: '© Built',
    });
    // Tiles without their place holders are no tile source.
    expect(mapSite({ tiles: 'https://x.example/tile.png' }, {}).tiles).toBe(DEFAULT_MAP_SITE.tiles);
  });

  it('does not credit the public map for someone else’s tiles', () => {
    expect(mapSite({ tiles: 'https://own/{z}/{x}/{y}.png' }, {}).attribution).toBe('');
  });
});
