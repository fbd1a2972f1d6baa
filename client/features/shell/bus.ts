// The page-wide event bus: the messaging core's announcements (`core/bus-events.ts`) and the features' own
// events, each with its payload. Every event has an emitter and a listener; one that loses either goes.
import mitt from 'mitt';
import type { Changed, ConversationRef, CoreEvents, Emit } from '@/core/bus-events';
import type { ConversationSummary } from '@/features/alerts/summary';
import type { Participant } from '@/core/calls/group';

type GroupCallKind = 'groupRtcVoice' | 'groupRtcVideo';

type BusEvents = CoreEvents & {
  /** Show this message in the open chat (from the search panel). */
  initeData: ConversationRef & { showId: string };
  refreshEmotion: Changed;
  /** The moment notifications were cleared. */
  momentNoticesCleared: undefined;
  /** The menu's album entry was chosen again while the album is shown. */
  updateAlbum: undefined;
  /** The unread count for the Dock badge. */
  setAppBadge: number;
  /** The pop-up card of a new message. */
  'new-message-popup': ConversationSummary;
  'notification-setting': boolean;
  // The toolbar's search box, to the list shown beside it.
  searchBook: string;
  searchMicro: string;
  searchOrganization: string;
  // The shell and the in-app browser.
  'browser-layer': { open: boolean };
  'browser-open': { url: string; title: string };
  'app-window-shown': undefined;
  // Calls: starting one from a chat, a card or a record, and the group call list.
  callRtcBus: { rtcType: 'voice' | 'video' | 'groupRtc'; userId: number; type?: GroupCallKind };
  reGroupRtcBus: { type: GroupCallKind; list: Participant[] };
  refreshCallList: undefined;
};

export const bus = mitt<BusEvents>();

/** The messaging core's announcements onto the bus (every core event is a bus event). */
export const announce: Emit = (event, payload) => bus.emit(event, payload as never);
