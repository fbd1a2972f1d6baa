// The menu bar's entries and when each one is highlighted.
interface MenuEntry {
  key: string;
  tip: string;
  to: string;
  active: (path: string) => boolean;
  badge?: 'chatNumber' | 'bookNumber' | 'momentNumber';
}

export const menuEntries: MenuEntry[] = [
  {
    key: 'chat',
    tip: '聊天',
    to: '/',
    active: (p) => p === '/' || p.includes('chat') || p.includes('officialChat'),
    badge: 'chatNumber',
  },
  { key: 'contact', tip: '通讯录', to: '/contact', active: (p) => p.includes('contact'), badge: 'bookNumber' },
  { key: 'micro', tip: '服务号', to: '/micro', active: (p) => p.includes('micro') && p !== '/micro/chat' },
  { key: 'organization', tip: '组织', to: '/organization', active: (p) => p.includes('organization') },
  { key: 'favorite', tip: '收藏', to: '/my/favorite', active: (p) => p.includes('favorite') },
  { key: 'fzone', tip: '朋友圈', to: '/fzone', active: (p) => p.includes('fzone'), badge: 'momentNumber' },
  { key: 'callList', tip: '多人通话记录', to: '/callList', active: (p) => p === '/callList' || p === '/callInfo' },
];

/** Which list the side bar shows on a path; null hides the side bar. */
export type SideList = 'replys' | 'friends' | 'favorites' | 'micro' | 'organization' | 'calls';

const sideLists: Record<string, SideList> = {
  '/': 'replys',
  '/chat/group-chat': 'replys',
  '/micro/chat': 'replys',
  '/browser': 'replys',
  '/contact': 'friends',
  '/contact/new-friends': 'friends',
  '/contact/uinfo': 'friends',
  '/contact/ginfo': 'friends',
  '/my/favorite': 'favorites',
  '/micro': 'micro',
  '/microinfo': 'micro',
  '/organization': 'organization',
  '/organization/uinfo': 'organization',
  '/callList': 'calls',
  '/callInfo': 'calls',
};

export function sideListFor(path: string): SideList | null {
  return sideLists[path] ?? null;
}

/** Which bus event the tool bar's search field feeds on a path; 'messages' opens the message search. */
export function searchTargetFor(path: string): 'messages' | 'searchBook' | 'searchMicro' | 'searchOrganization' | null {
  if (path === '/' || path === '/chat/group-chat' || path === '/micro/chat') return 'messages';
  if (path.includes('/contact')) return 'searchBook';
  if (path.includes('micro')) return 'searchMicro';
  if (path.includes('organization')) return 'searchOrganization';
  return null;
}
