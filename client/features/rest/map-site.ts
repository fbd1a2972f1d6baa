// The map part of the site configuration: where map tiles and address search come from, and the attribution
// the tile source asks for. A normal install uses OpenStreetMap's public tiles and its Nominatim search; a
// deployment names its own at build time (VITE_MAP_TILES, VITE_MAP_ATTRIBUTION, VITE_MAP_GEOCODER) or hands them
// to the page at run time as `window.__OVIX_CONFIG__.map` ({ tiles, attribution, geocoder }).

interface MapSite {
  /** Tile address with {z}, {x} and {y} (and optionally {s}). */
  tiles: string;
  /** Shown on the map, as text. */
  attribution: string;
  /** A Nominatim-style search: GET ?q=…&format=jsonv2 answers a list of { lat, lon, display_name }. */
  geocoder: string;
}

export const DEFAULT_MAP_SITE: MapSite = {
  tiles: 'https://tile.openstreetmap.org/{z}/{x}/{y}.png',
  attribution: '© OpenStreetMap contributors',
  geocoder: 'https://nominatim.openstreetmap.org/search',
};

const webAddress = (v: unknown): v is string => typeof v === 'string' && /^https?:\/\/[^\s]+$/i.test(v.trim());
const tileAddress = (v: unknown): v is string => webAddress(v) && ['{z}', '{x}', '{y}'].every((p) => v.includes(p));

function runtimeMap(): Record<string, unknown> {
  if (typeof window === 'undefined') return {};
  const config = (window as Window & { __OVIX_CONFIG__?: { map?: unknown } }).__OVIX_CONFIG__;
  const map = config && typeof config === 'object' ? config.map : undefined;
  return map && typeof map === 'object' ? (map as Record<string, unknown>) : {};
}

/** The map settings in force: run-time ones, then build-time ones, then the public default; unusable ones skipped. */
export function mapSite(runtime: Record<string, unknown> = runtimeMap(), env: Partial<ImportMetaEnv> = import.meta.env): MapSite {
  const tiles = [runtime.tiles, env.VITE_MAP_TILES].find(tileAddress);
  const geocoder = [runtime.geocoder, env.VITE_MAP_GEOCODER].find(webAddress);
  const attribution = [runtime.attribution, env.VITE_MAP_ATTRIBUTION].find((v): v is string => typeof v === 'string' && v.trim() !== '');
  return {
    tiles: tiles?.trim() ?? DEFAULT_MAP_SITE.tiles,
    // The default attribution belongs to the default tiles only.
    attribution: attribution?.trim() ?? (tiles ? '' : DEFAULT_MAP_SITE.attribution),
    geocoder: geocoder?.trim() ?? DEFAULT_MAP_SITE.geocoder,
  };
}
