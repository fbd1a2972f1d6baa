// What the chat view does with messages: send (text and contact cards), re-send, delete locally, the
// message menu (copy, delete, forward, quote, recall, collect) and forward.
import { ref, type ComputedRef, type Ref } from 'vue';
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import type { Row } from '@/core/db';
import { MessageService } from '@/core/db';
import { chatType } from '@/core/conversations/reply-rules';
import type { ViewMessage } from '@/core/view/types';
import { lastEditableText } from '@/core/view/message-view';
import { buildTitle, recallMessage, resendMessage, sendMessage, type Me, type Mention, type OutgoingRow } from '@/core/send';
import { forwardMessage, type ForwardTarget } from '@/core/send/forward';
import { pointToLatest } from '@/core/send/conversation-store';
import { collect } from '@/features/rest/api/favorites';
import { siteinfo } from '@/config/siteinfo';
import { utils } from '@/features/shell/utils';
import { chatPorts } from './chat-ports';
import type { useChatSession } from './chat-session';
import { menuActions, type MenuAction } from './message-menu';
import { Format } from '@/core/protocol/codes';
import { updateReply } from '@/app/messaging';

interface MessageActionsContext {
  session: ReturnType<typeof useChatSession>;
  me: ComputedRef<Me>;
  muted: ComputedRef<boolean>;
  atBottom: Ref<boolean>;
  quoteRow: Ref<ViewMessage | null>;
}

export function useMessageActions({ session, me, muted, atBottom, quoteRow }: MessageActionsContext) {
  const { state, messages } = session;
  const kind = () => chatType(state.chataction);
  const menu = ref<{ x: number; y: number; message: ViewMessage; actions: MenuAction[] } | null>(null);
  const forwarding = ref<ViewMessage | null>(null);
  const forwardBusy = ref(false);
  const pickingCard = ref(false);

  const showRow = (row: OutgoingRow | Row, reset?: number) => session.showRow(row as Row, reset, atBottom.value);
  const target = () => ({
    chatid: state.chatid,
    chataction: state.chataction,
    removed: Number(state.reply?.remove) === 1,
    disabled: muted.value,
    age: siteinfo.burn_down ? state.age : 0,
  });

  async function onSend(draft: { content: string; mentions: Mention[] }) {
    const quote = quoteRow.value;
    quoteRow.value = null;
    const title = buildTitle(state.chataction, { userName: me.value.name, mentions: draft.mentions, quoteId: quote?.messageId ?? null });
    const robotMention = draft.mentions.find((m) => m.kind === 'robot');
    const robotRow = robotMention ? state.robots.find((r) => Number(r.id) === robotMention.id) : null;
    const robot = robotRow ? { id: Number(robotRow.id), name: String(robotRow.name), uuid: String(robotRow.uuid), webhook: String(robotRow.webhook ?? '') } : null;
    const result = await sendMessage(
      chatPorts(),
      target(),
      me.value,
      { content: draft.content, format: Format.Text, title, quote: quote ? JSON.stringify({ ...quote, quote: '' }) : '' },
      showRow,
      robot,
    );
    if (result.error) ElMessage.error(result.error);
  }

  /** Contact cards: each chosen friend is sent as a message of its own. */
  async function onSendCards(people: ForwardTarget[]) {
    pickingCard.value = false;
    for (const person of people) {
      const content = JSON.stringify({ id: person.id, name: person.name ?? '' });
      const title = buildTitle(state.chataction, { userName: me.value.name });
      const result = await sendMessage(chatPorts(), target(), me.value, { content, format: Format.ContactCard, title }, showRow);
      if (result.error) ElMessage.error(result.error);
    }
  }

  async function onResend(m: ViewMessage) {
    const result = await resendMessage(chatPorts(), target(), m as OutgoingRow, showRow);
    if (result.error) ElMessage.error(result.error);
  }

  // ---- deleting ----
  async function removeLocally(m: ViewMessage) {
    await MessageService.delDataById(Number(m.id));
    session.dropRow(Number(m.id));
    const rest = messages.value;
    await pointToLatest(state.chatid, kind(), rest.length ? rest[rest.length - 1] : null);
    await updateReply();
  }

  // ---- menu ----
  function openMenu(event: MouseEvent, m: ViewMessage) {
    const actions = menuActions(m, me.value.id);
    menu.value = actions.length ? { x: event.clientX, y: event.clientY, message: m, actions } : null;
  }

  async function runMenu(action: MenuAction) {
    const m = menu.value?.message;
    menu.value = null;
    if (!m) return;
    if (action === 'copy') await utils.copyVal(String(m.content ?? ''));
    else if (action === 'delete') await removeLocally(m);
    else if (action === 'forward') forwarding.value = m;
    else if (action === 'quote') quoteRow.value = m;
    else if (action === 'recall') {
      const result = await recallMessage(chatPorts(), m as OutgoingRow, me.value, showRow);
      if (result.error) ElMessage.error(result.error);
    } else if (action === 'collect') {
      const answer = await collect({ format: Number(m.format), content: String(m.content ?? ''), extra: JSON.stringify({ subtitle: m.name ?? '' }) }).catch(() => null);
      if (answer?.code === 200) ElMessage.success('收藏成功');
    }
  }

  /** Up in an empty editor: recalls the last own text within the recall window and answers its content. */
  async function takeBackLastText(): Promise<string | null> {
    const m = lastEditableText(messages.value as ViewMessage[], me.value.id);
    if (!m) return null;
    const result = await recallMessage(chatPorts(), m as OutgoingRow, me.value, showRow);
    if (result.error) ElMessage.error(result.error);
    return result.ok ? String(m.content ?? '') : null;
  }

  async function onForward(targets: ForwardTarget[]) {
    const m = forwarding.value;
    if (!m) return;
    forwardBusy.value = true;
    const result = await forwardMessage(chatPorts(), me.value, { content: String(m.content ?? ''), format: Number(m.format), extra: Number(m.extra) }, targets, (row) =>
      showRow(row as Row),
    );
    forwardBusy.value = false;
    forwarding.value = null;
    if (result.skipped.length) ElMessage.warning(`已跳过已移出或删除的会话：${result.skipped.map((t) => t.name || t.id).join('、')}`);
    if (result.error) ElMessage.error(result.error);
    else if (result.ok) ElMessage.success('转发成功');
  }

  return { menu, forwarding, forwardBusy, pickingCard, target, showRow, onSend, onSendCards, onResend, removeLocally, openMenu, runMenu, onForward, takeBackLastText };
}
