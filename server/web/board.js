// The public board: the top 100 of a board, a search by name, refreshed every few seconds.
// Names are only ever set as text, never as markup.
"use strict";

const params = new URLSearchParams(location.search);
const refreshMs = Math.max(1000, Number(params.get("refresh")) || 5000);
let board = Math.min(99, Math.max(0, Number(params.get("board")) || 0));
let shown = "";

const $ = (id) => document.getElementById(id);

function entryItem(entry) {
  const li = document.createElement("li");
  li.className = "entry";
  li.dataset.rank = String(entry.rank);
  for (const [cls, text] of [["rank", entry.rank], ["name", entry.name], ["score", entry.score.toLocaleString("en")]]) {
    const span = document.createElement("span");
    span.className = cls;
    span.textContent = String(text);
    li.append(span);
  }
  return li;
}

async function getJson(path) {
  const response = await fetch(path, { cache: "no-store" });
  const body = await response.json();
  if (!response.ok) throw new Error(body.error ? body.error.message : response.statusText);
  return body;
}

async function refreshTop() {
  try {
    const page = await getJson(`/v1/boards/${board}/top?limit=100`);
    const key = JSON.stringify(page.entries);
    if (key !== shown) {
      const before = new Set([...$("top").children].map((li) => li.textContent));
      $("top").replaceChildren(...page.entries.map((e) => {
        const li = entryItem(e);
        if (shown && !before.has(li.textContent)) li.classList.add("fresh");
        return li;
      }));
      shown = key;
    }
    $("empty").hidden = page.entries.length > 0;
    $("status").textContent = `Updated ${new Date().toLocaleTimeString()}`;
  } catch (e) {
    $("status").textContent = `Cannot reach the board: ${e.message}`;
  }
}

async function find(name) {
  name = name.trim();
  if (!name) { $("found").hidden = true; return; }
  try {
    const result = await getJson(`/v1/boards/${board}/search?name=${encodeURIComponent(name)}`);
    $("found-list").replaceChildren(...result.entries.map(entryItem));
    $("found-none").hidden = result.entries.length > 0;
  } catch (e) {
    $("found-list").replaceChildren();
    $("found-none").hidden = false;
    $("found-none").textContent = e.message;
  }
  $("found").hidden = false;
}

function start() {
  const select = $("board");
  for (let i = 0; i < 100; i++) select.append(new Option(String(i), String(i), false, i === board));
  select.addEventListener("change", () => {
    board = Number(select.value);
    shown = "";
    refreshTop();
    find($("search-name").value);
  });
  $("search").addEventListener("submit", (event) => {
    event.preventDefault();
    find($("search-name").value);
  });
  const wanted = params.get("find");
  if (wanted) {
    $("search-name").value = wanted;
    find(wanted);
  }
  refreshTop();
  setInterval(refreshTop, refreshMs);
}

start();
