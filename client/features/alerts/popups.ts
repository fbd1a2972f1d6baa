// The pop-up cards' list: at most three, the oldest leaving first, each for six seconds.
import type { ChatRoute, ConversationSummary } from './summary';

const MAX_POPUPS = 3;
export const POPUP_LIFETIME_MS = 6000;

export interface PopupCard {
  id: string;
  avatar: string;
  title: string;
  body: string;
  route: ChatRoute | null;
  time: string;
}

export function makeCard(s: ConversationSummary, now: number, random: () => number, logo: string): PopupCard {
  return {
    id: `${s.conversationId}-${now}-${random().toString(36).slice(2, 8)}`,
    avatar: s.avatar || logo,
    title: s.title,
    body: s.body || '您收到一条新消息',
    route: s.route,
    time: '刚刚',
  };
}

/** The cards after one more arrived. */
export function withCard(cards: readonly PopupCard[], card: PopupCard): PopupCard[] {
  const kept = cards.length >= MAX_POPUPS ? cards.slice(cards.length - MAX_POPUPS + 1) : [...cards];
  return [...kept, card];
}
