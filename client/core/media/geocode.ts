// Address search for the location picker against a Nominatim-style geocoder. The answer is outside input: only
// places with a readable name and coordinates on the globe are kept.

export interface FoundPlace {
  name: string;
  lat: number;
  lng: number;
}

const SEARCH_RESULT_LIMIT = 8;

export function searchAddressUrl(geocoder: string, query: string): string {
  const url = new URL(geocoder);
  url.searchParams.set('q', query);
  url.searchParams.set('format', 'jsonv2');
  url.searchParams.set('limit', String(SEARCH_RESULT_LIMIT));
  url.searchParams.set('accept-language', 'zh-CN,zh,en');
  return url.href;
}

export function placesOf(answer: unknown): FoundPlace[] {
  if (!Array.isArray(answer)) return [];
  const places: FoundPlace[] = [];
  for (const item of answer.slice(0, SEARCH_RESULT_LIMIT)) {
    if (!item || typeof item !== 'object') continue;
    const { display_name: name, lat, lon } = item as Record<string, unknown>;
    const la = Number(lat);
    const ln = Number(lon);
    if (typeof name !== 'string' || !name.trim() || lat === '' || lon === '') continue;
    if (!Number.isFinite(la) || !Number.isFinite(ln) || Math.abs(la) > 90 || Math.abs(ln) > 180) continue;
    places.push({ name: name.trim().slice(0, 200), lat: la, lng: ln });
  }
  return places;
}

/** Places matching the query; an empty query asks nothing. Network or format failures throw. */
export async function searchAddress(geocoder: string, query: string, fetchFn: typeof fetch = fetch): Promise<FoundPlace[]> {
  const text = query.trim();
  if (!text) return [];
  const answer = await fetchFn(searchAddressUrl(geocoder, text), { headers: { accept: 'application/json' } });
  if (!answer.ok) throw new Error(`geocoder answered ${answer.status}`);
  return placesOf(await answer.json());
}
