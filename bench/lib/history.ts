// A generated message history for the store benchmarks: messages interleaved in time over one-to-one chats and
// groups, with Chinese, English and mixed texts and some media rows, the same for the same seed. Rows come in
// chunks so a million of them never sit in memory at once.

export interface HistoryShape {
  /** Messages in all. */
  messages: number;
  /** Conversations; a fifth of them are groups. */
  conversations: number;
  /** The logged-in user's id. */
  me?: number;
  seed?: number;
  /** First server message id. */
  firstMessageId?: number;
  /** Time of the first message, in milliseconds. */
  startTime?: number;
}

export type Row = Record<string, any>;

export interface Conversation {
  type: 'chat' | 'group';
  peer: number;
}

const CN_WORDS = [
  '你好', '明天', '会议', '项目', '进度', '今天', '晚上', '吃饭', '一起', '文件', '发给', '我们', '你们', '大家',
  '周末', '时间', '客户', '需求', '修改', '确认', '已经', '完成', '上线', '测试', '问题', '没有', '可以', '谢谢',
  '收到', '好的', '下午', '开会', '报告', '数据', '看看', '麻烦', '一下', '安排', '出差', '北京', '上海', '深圳',
  '图片', '视频', '电话', '微信', '地址', '合同', '价格', '方案', '设计', '老师', '同学', '朋友', '生日', '快乐',
  '天气', '下雨', '路上', '堵车', '到了', '等你', '马上', '的', '了', '吗', '呢', '吧', '是', '在', '有', '不',
];
const EN_WORDS = [
  'hello', 'meeting', 'tomorrow', 'project', 'deadline', 'please', 'check', 'the', 'report', 'send', 'file',
  'thanks', 'lunch', 'today', 'tonight', 'weekend', 'client', 'update', 'review', 'design', 'release', 'build',
  'test', 'issue', 'fixed', 'done', 'call', 'later', 'office', 'schedule', 'budget', 'invoice', 'contract',
  'great', 'sure', 'okay', 'sorry', 'late', 'traffic', 'coffee', 'birthday', 'party', 'flight', 'hotel',
  'price', 'photo', 'video', 'address', 'phone', 'team', 'manager', 'server', 'database', 'login', 'password',
  'a', 'an', 'is', 'are', 'we', 'you', 'i', 'it', 'to', 'for', 'on', 'at', 'in', 'and', 'with', 'this', 'that',
];
const PUNCT_CN = ['，', '。', '！', '？', ''];
const PUNCT_EN = [',', '.', '!', '?', ''];

/** A small fast generator with a seed (mulberry32). */
export function randomSource(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  // Word choice leans on the first words of a list, as real word use does.
  const skewed = <T>(list: readonly T[]) => list[Math.floor(list.length * next() ** 1.6)];
  const between = (lo: number, hi: number) => lo + Math.floor(next() * (hi - lo + 1));
  return { next, skewed, between };
}

type Random = ReturnType<typeof randomSource>;

function chineseText(r: Random): string {
  let s = '';
  for (let i = r.between(2, 9); i > 0; i--) s += r.skewed(CN_WORDS) + (r.next() < 0.15 ? r.skewed(PUNCT_CN) : '');
  return s;
}

function englishText(r: Random): string {
  const words: string[] = [];
  for (let i = r.between(2, 12); i > 0; i--) words.push(r.skewed(EN_WORDS));
  if (r.next() < 0.3) words[0] = words[0][0].toUpperCase() + words[0].slice(1);
  return words.join(' ') + r.skewed(PUNCT_EN);
}

/** A message text: mostly Chinese, then English, some mixed; a tenth are media rows with JSON content. */
export function messageText(r: Random): { content: string; format: number } {
  const p = r.next();
  if (p < 0.55) return { content: chineseText(r), format: 0 };
  if (p < 0.8) return { content: englishText(r), format: 0 };
  if (p < 0.9) return { content: `${chineseText(r)} ${englishText(r)}`, format: 0 };
  const id = Math.floor(r.next() * 1e12).toString(16);
  if (p < 0.96) return { content: JSON.stringify({ url: `https://files.example.com/chat/${id}.jpg`, width: 800, height: 600 }), format: 1 };
  return { content: JSON.stringify({ name: `${r.skewed(EN_WORDS)}-${r.skewed(EN_WORDS)}.pdf`, url: `https://files.example.com/f/${id}`, size: r.between(1e3, 5e6) }), format: 4 };
}

export function conversationsOf(shape: HistoryShape): Conversation[] {
  const groups = Math.floor(shape.conversations / 5);
  const out: Conversation[] = [];
  for (let i = 0; i < shape.conversations - groups; i++) out.push({ type: 'chat', peer: 1000 + i });
  for (let i = 0; i < groups; i++) out.push({ type: 'group', peer: 500_000 + i });
  return out;
}

/** The message rows, `chunk` at a time, in time order; row ids are left to the store. */
export function* messageChunks(shape: HistoryShape, chunk = 5000): Generator<Row[]> {
  const me = shape.me ?? 1;
  const r = randomSource(shape.seed ?? 42);
  const conversations = conversationsOf(shape);
  let time = shape.startTime ?? 1_600_000_000_000;
  const firstId = shape.firstMessageId ?? 9_000_000_000;
  let rows: Row[] = [];
  for (let i = 0; i < shape.messages; i++) {
    // Busy conversations get more messages: the first ones of the list, as in real use.
    const c = r.skewed(conversations);
    const mine = r.next() < 0.4;
    const group = c.type === 'group';
    const { content, format } = messageText(r);
    time += r.between(1, 60_000);
    rows.push({
      messageId: firstId + i,
      isLocal: 0,
      appendixId: -1,
      type: c.type,
      action: group ? '3' : '0',
      name: mine ? 'me' : `user ${c.peer}`,
      format,
      sender: group ? c.peer : mine ? me : c.peer,
      receiver: group ? me : mine ? c.peer : me,
      extra: group ? (mine ? me : 10_000 + r.between(0, 49)) : -1,
      title: '',
      content,
      unread: !mine && i > shape.messages - 2000 ? 1 : 0,
      readCount: 0,
      loading: 0,
      fail: 0,
      age: 0,
      ageBegineTime: 0,
      timestamp: time,
      createtime: time,
    });
    if (rows.length === chunk) {
      yield rows;
      rows = [];
    }
  }
  if (rows.length) yield rows;
}

/**
 * One conversation row per conversation, pointing at its latest message as the client keeps it (list order by
 * that message's time); a conversation without messages keeps its creation time. Walks the history once more
 * without keeping it.
 */
export function replyRows(shape: HistoryShape): Row[] {
  const me = shape.me ?? 1;
  const latest = new Map<string, Row>();
  for (const chunk of messageChunks(shape)) {
    for (const m of chunk) latest.set(`${m.type}:${m.type === 'group' || m.sender !== me ? m.sender : m.receiver}`, m);
  }
  return conversationsOf(shape).map((c, i) => {
    const last = latest.get(`${c.type}:${c.peer}`);
    const time = last?.timestamp ?? 1_500_000_000_000 + i;
    return {
      sender: c.peer, receiver: me, type: c.type, action: c.type === 'group' ? '3' : '0', name: `peer ${c.peer}`,
      messageId: last?.messageId ?? 0, badge: 0, show: 0, top: i % 97 === 0 ? 1 : 0, disturb: 0, remove: 0,
      timestamp: time, createtime: time, updatetime: time,
    };
  });
}
