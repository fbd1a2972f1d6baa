// The built-in emoji set, in picker order. A token is "{" + one or two characters + "}"; its picture is the
// client asset drawn for its position (assets/emoji/eNNN.svg).

const TOKENS =
  '{微笑} {色} {发呆} {酷拽} {抠鼻} {流泪} {捂脸} {发怒} {呲牙} {加油} {害羞} {调皮} {晕} {衰} {闭嘴} {机智} {赞} ' +
  '{鼓掌} {感谢} {抱你} {看我} {机灵} {耶} {打脸} {大笑} {哈欠} {震惊} {送心} {困} {疑问} {哭噎} {拍手} {金牙} {偷笑} ' +
  '{石化} {思考} {吐血} {可怜} {嘘} {撇嘴} {笑哭} {奸笑} {得意} {憨笑} {坏笑} {抓狂} {泪奔} {钱} {恐惧} {愉快} {要哭} ' +
  '{白眼} {互粉} {静静} {委屈} {舔屏} {鄙视} {飞吻} {再见} {别走} {听歌} {求抱} {绝望} {尴尬} {不看} {裂开} {干饭} ' +
  '{吐舌} {无辜} {看} {冷眼} {熊吉} {猪头} {冷漠} {袋鼠} {凝视} {暗察} {二哈} {菜狗} {黑脸} {吃瓜} {绿帽} {摸头} {皱眉} ' +
  '{擦汗} {红脸} {尬笑} {鬼脸} {强} {如花} {吐} {惊喜} {敲打} {奋斗} {吐彩} {大哭} {嘿哈} {好友} {惊恐} {惊讶} {囧} ' +
  '{难过} {斜眼} {阴险} {悠闲} {咒骂} {比心} {强壮} {碰拳} {OK} {击掌} {左上} {握手} {抱拳} {勾引} {拳头} {弱} {胜利} ' +
  '{右边} {左边} {嘴唇} {爱心} {心碎} {玫瑰} {凋谢} {啤酒} {咖啡} {蛋糕} {礼物} {撒花} {V5} {绝} {66} {给力} {红包} ' +
  '{屎} {发} {我难} {禁} {炸弹} {污粉} {西瓜} {鸡腿} {我酸} {握爪} {太阳} {月亮} {跪了} {蕉绿} {扎心} {胡瓜} {优秀} ' +
  '{伤感} {欢兔} {财兔} {兽兔} {挥棒} {栓Q} {无语} {雪人} {雪花} {圣诞} {平安} {帽子} {气球} {干杯} {烟花} {福} {糖果} ' +
  '{葫芦} {虎头} {饺子} {鞭炮} {元宝} {灯笼} {锦鲤} {巧克} {汤圆} {情书} {我爱} {戒指} {派对} {象}';

const pictures = import.meta.glob<string>('../../assets/emoji/*.svg', {
  eager: true,
  query: '?no-inline',
  import: 'default',
});

function pictureFor(index: number): string {
  return pictures[`../../assets/emoji/e${String(index).padStart(3, '0')}.svg`] ?? '';
}

export interface EmojiEntry {
  /** The token as stored in message text, e.g. "{微笑}". */
  name: string;
  /** Address of the picture (a bundled asset). */
  src: string;
}

export const emoJSON: readonly EmojiEntry[] = Object.freeze(
  TOKENS.split(' ').map((name, index) => Object.freeze({ name, src: pictureFor(index) })),
);

const byToken = new Map(emoJSON.map((e) => [e.name, e.src]));

/** The picture of a token, or "" when the token is not in the table. */
export function emojiSource(token: string): string {
  return byToken.get(token) ?? '';
}

/** The tab icon of the built-in set is its own first picture. */
export const emojiTabIcon = emoJSON[0]?.src ?? '';

/** Every picture address of the table: the only picture sources a rendered message may keep. */
export const emojiSources: ReadonlySet<string> = new Set(emoJSON.map((e) => e.src));
