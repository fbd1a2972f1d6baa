// The skins the picker offers. A skin is a CSS background value kept in the store (`app.skin`, "skin3.0"); the root
// view hands it to every themed surface as "--themeSkin".

interface ColourSkin {
  name: string;
  value: string;
}

/** What a themed surface shows while the skin is empty ("恢复默认" until the next start). */
export const FALLBACK_SKIN = 'linear-gradient(90deg, #24c8db, #ffc131)';

export const pictureSkin = (n: number) => `url(/static/skin/img-skin0${n}.jpg)`;
export const pictureThumb = (n: number) => `/static/skin/img-skin0${n}.jpg`;
export const PICTURE_SKINS = [1, 2, 3, 4, 5, 6, 7, 8, 9];

export const COLOUR_SKINS: ColourSkin[] = [
  { name: '恢复默认', value: '' },
  { name: '午夜迷情', value: 'linear-gradient(135deg, #14b3ff, #b61eff)' },
  { name: '绿草青青', value: 'linear-gradient(135deg, #00d2ff, #00e77f)' },
  { name: '秋橘暖意', value: 'linear-gradient(135deg, #ff980f, #ff1e7f)' },
  { name: '轻柔', value: 'linear-gradient(135deg, #07c160, #08c965)' },
  { name: '粉色', value: 'linear-gradient(135deg, #ec62a1, #ef81b4)' },
];


/** A skin chosen in another window of the same profile (the host's skin window) reaches this one. */
export function followSkinOfOtherWindows(apply: (skin: string) => void): void {
  window.addEventListener('storage', (event) => {
    if (event.key === 'skin3.0' && event.newValue !== null) apply(event.newValue);
  });
}
