// A map tile source and address search served by the test itself on loopback, and the page set up to use them
// (the client's map settings come from `window.__OVIX_CONFIG__.map`). No scenario reaches a real map server.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Page } from '@playwright/test';
import { png } from './png';

/** Every tile is this colour, so a snapshot that drew tiles shows it. */
export const TILE_COLOUR: [number, number, number] = [90, 170, 110];

export interface MapPlace {
  display_name: string;
  lat: string;
  lon: string;
}

export interface MapFixture {
  tiles: string;
  geocoder: string;
  attribution: string;
  /** Tile paths and search queries asked so far. */
  requests: string[];
  stop(): Promise<void>;
}

export async function startMapFixture(places: MapPlace[]): Promise<MapFixture> {
  const tile = png(256, 256, TILE_COLOUR);
  const requests: string[] = [];
  const server: Server = createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://fixture');
    requests.push(url.pathname + url.search);
    // Tiles are drawn onto the snapshot canvas: they must allow being read back, as public tile servers do.
    res.setHeader('access-control-allow-origin', '*');
    if (/^\/tiles\/\d+\/\d+\/\d+\.png$/.test(url.pathname)) {
      res.writeHead(200, { 'content-type': 'image/png' }).end(tile);
    } else if (url.pathname === '/search') {
      const q = url.searchParams.get('q') ?? '';
      const hits = places.filter((p) => p.display_name.includes(q));
      res.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify(hits));
    } else {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    tiles: `${base}/tiles/{z}/{x}/{y}.png`,
    geocoder: `${base}/search`,
    attribution: '© Test Map',
    requests,
    stop: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

/**
 * Points the page's map settings at the fixture from its next navigation on. The server's own start-up script
 * assigns `__OVIX_CONFIG__`; the map settings are merged into whatever it assigns.
 */
export async function useMapFixture(page: Page, fixture: MapFixture): Promise<void> {
  const map = { tiles: fixture.tiles, geocoder: fixture.geocoder, attribution: fixture.attribution };
  await page.addInitScript((settings) => {
    let config: Record<string, unknown> = { map: settings };
    Object.defineProperty(window, '__OVIX_CONFIG__', {
      configurable: true,
      get: () => config,
      set: (value) => {
        config = { ...(value && typeof value === 'object' ? value : {}), map: settings };
      },
    });
  }, map);
}
