// The client's site configuration. Addresses come from build-time values (VITE_API_BASE, VITE_PUSH_URL) with
// defaults for a local reference server; a page may be handed other addresses at run time through
// `window.__OVIX_CONFIG__` (set by the desktop host from its flags and configuration files, or by the reference
// server that served the page). In a plain browser the server chosen on the login page is kept in local storage
// under SERVER_ADDRESS_KEY and wins over both; the desktop host keeps that choice in its configuration instead.

interface RuntimeConfig {
  apiBase?: string;
  pushUrl?: string;
}

const DEFAULT_API_BASE = 'http://127.0.0.1:8080';
const DEFAULT_PUSH_URL = 'ws://127.0.0.1:8081';
export const SERVER_ADDRESS_KEY = 'ovix_server_address';

function usable(c: unknown): RuntimeConfig {
  if (!c || typeof c !== 'object') return {};
  const { apiBase, pushUrl } = c as Record<string, unknown>;
  return {
    apiBase: typeof apiBase === 'string' && /^https?:\/\//.test(apiBase) ? apiBase : undefined,
    pushUrl: typeof pushUrl === 'string' && /^wss?:\/\//.test(pushUrl) ? pushUrl : undefined,
  };
}

function chosenOnLoginPage(): unknown {
  try {
    return JSON.parse(window.localStorage.getItem(SERVER_ADDRESS_KEY) ?? 'null');
  } catch {
    return null;
  }
}

function runtimeConfig(): RuntimeConfig {
  if (typeof window === 'undefined') return {};
  const given = usable((window as Window & { __OVIX_CONFIG__?: unknown }).__OVIX_CONFIG__);
  const chosen = usable(chosenOnLoginPage());
  return { apiBase: chosen.apiBase ?? given.apiBase, pushUrl: chosen.pushUrl ?? given.pushUrl };
}

// The STUN and TURN servers of calls are a deployment setting (a JSON list of RTCIceServer); without one, peers
// on the same network still connect over their host candidates.
function iceServers(json: string | undefined): RTCIceServer[] {
  if (!json) return [];
  try {
    const list = JSON.parse(json);
    return Array.isArray(list) ? list.filter((s) => s && typeof s === 'object' && s.urls) : [];
  } catch {
    console.warn('VITE_RTC_ICE_SERVERS 不是有效的 JSON');
    return [];
  }
}

const stripSlash = (s: string) => s.replace(/\/+$/, '');

export function buildSiteinfo(runtime: RuntimeConfig = runtimeConfig()) {
  const baseUrl = stripSlash(runtime.apiBase ?? import.meta.env.VITE_API_BASE ?? DEFAULT_API_BASE);
  const ovixHost = stripSlash(runtime.pushUrl ?? import.meta.env.VITE_PUSH_URL ?? DEFAULT_PUSH_URL);
  return {
    webName: '澜歌 IM+',
    logo: '/assets/logo.png',
    app_version: '3.2.0',
    updateManifestUrl: baseUrl + '/app/update.json',
    baseUrl,
    ovix_host: ovixHost,
    avatarConst: '/file/ovix-user-icon/',
    userIconBucket: 'ovix-user-icon',
    userBanner: '/file/ovix-user-banner/',
    userBannerBucket: 'ovix-user-banner',
    chatImage: '/file/ovix-chat-space/',
    chatSpaceBucket: 'ovix-chat-space',
    friendImage: '/file/ovix-moment-space/',
    momentSpaceBucket: 'ovix-moment-space',
    friendBanner: '/file/ovix-moment-wallpaper/',
    momentWallpaperBucket: 'ovix-moment-wallpaper',
    emoticonLogo: '/file/ovix-emoticon-logo/',
    emoticonLogoBucket: 'ovix-emoticon-logo',
    emoticon: '/file/ovix-emoticon-item/',
    emoticonItemBucket: 'ovix-emoticon-item',
    micro: '/file/ovix-micro-server-icon/',
    microServerIconBucket: 'ovix-micro-server-icon',
    robotAcatar: '/file/ovix-robot-logo/',
    rtc_config: { iceServers: iceServers(import.meta.env.VITE_RTC_ICE_SERVERS) },
    rtcGroupMemberLimit: 9,
    skin: 'url(/static/skin/img-skin06.jpg)',
    // The map key is a deployment setting; the reference build ships none.
    baidu_apk: import.meta.env.VITE_MAP_KEY ?? '',
    img_size: 10,
    video_size: 50,
    file_size: 50,
    isConsole: false,
    isContact: true,
    burn_down: true,
  };
}

type Siteinfo = ReturnType<typeof buildSiteinfo>;

export const siteinfo: Siteinfo = buildSiteinfo();

/** Points this page at another server from now on (requests read the addresses each time they are sent). */
export function useServerAddress(address: Required<RuntimeConfig>): void {
  const next = buildSiteinfo(address);
  siteinfo.baseUrl = next.baseUrl;
  siteinfo.ovix_host = next.ovix_host;
  siteinfo.updateManifestUrl = next.updateManifestUrl;
}
