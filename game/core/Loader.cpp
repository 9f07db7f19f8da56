#include "game/core/Loader.h"

#include "engine/core/Routine.h"
#include "game/content/CLoader.h"

void Loader::Load(const std::string& svalue, int32_t version, bool crypted) {
  CLoader::inDownload = true;
  engine::Routines::Start(CLoader::cLoad(svalue, version, crypted));
}

void Loader::Update() {
  if (CLoader::LoadList.empty() || CLoader::inDownload) return;
  CLoader::LoadBundle next = CLoader::LoadList.front();
  CLoader::currBundle = next;
  CLoader::LoadList.erase(CLoader::LoadList.begin());
  if (CLoader::maxcontentcount > 0) {
    progress = static_cast<float>(CLoader::maxcontentcount - static_cast<int32_t>(CLoader::LoadList.size())) /
               static_cast<float>(CLoader::maxcontentcount);
  }
  Load(next.name, next.version, next.crypted);
}

void Loader::ResetStatics() {
  currprogress = 0.0f;
  progress = 0.0f;
}
